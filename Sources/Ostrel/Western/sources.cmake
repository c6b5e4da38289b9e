list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/WesternEngine.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/WesternGameSession.cpp
)

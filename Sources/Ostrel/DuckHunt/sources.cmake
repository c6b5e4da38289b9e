list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/DuckHuntEngine.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/DuckGameSession.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/WesternEngine.cpp
)

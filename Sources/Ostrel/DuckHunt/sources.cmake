list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/DuckHuntEngine.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/GameRandom.cpp
    ${OSTREL_DIR}/PimloxGame.cpp
    ${OSTREL_DIR}/RulesMath.cpp
    ${OSTREL_DIR}/StrictJson.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/MiniState.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/MiniGameCore.cpp
)
# Rally and tennis: rules as plain functions over MiniState, definitions on the Qt side for their drawing.
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/RallyGame.cpp
    ${OSTREL_DIR}/TennisGame.cpp
)

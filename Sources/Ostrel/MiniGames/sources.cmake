list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/MiniState.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/MiniGameCore.cpp
    ${OSTREL_DIR}/MiniDrawExtras.cpp
)
# The games: rules as plain functions over MiniState, definitions on the Qt side for their drawing.
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/BlockBreakerGame.cpp
    ${OSTREL_DIR}/MarbleRunGame.cpp
    ${OSTREL_DIR}/AlienAttackGame.cpp
    ${OSTREL_DIR}/HoopsGame.cpp
)

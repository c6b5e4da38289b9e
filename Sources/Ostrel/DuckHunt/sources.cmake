list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/DuckHuntEngine.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/DuckArt.cpp
    ${OSTREL_DIR}/DuckControls.cpp
    ${OSTREL_DIR}/DuckGameSession.cpp
    ${OSTREL_DIR}/DuckPlayfield.cpp
    ${OSTREL_DIR}/DuckGameView.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/MiniState.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/MiniGameCore.cpp
    ${OSTREL_DIR}/MiniGamePreviewExporter.cpp
)

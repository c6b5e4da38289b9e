list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/MiniGamePreviewExporter.cpp
)

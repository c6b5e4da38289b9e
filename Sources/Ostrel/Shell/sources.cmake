list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/Fonts.cpp
    ${OSTREL_DIR}/Icons.cpp
    ${OSTREL_DIR}/OstrelApp.cpp
    ${OSTREL_DIR}/OstrelRootView.cpp
    ${OSTREL_DIR}/Theme.cpp
    ${OSTREL_DIR}/WesternArt.cpp
)

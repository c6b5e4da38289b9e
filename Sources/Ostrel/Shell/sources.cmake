list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/AimSurface.cpp
    ${OSTREL_DIR}/AudioMeter.cpp
    ${OSTREL_DIR}/ControllerView.cpp
    ${OSTREL_DIR}/ControllerViewParts.cpp
    ${OSTREL_DIR}/ControllerViewSections.cpp
    ${OSTREL_DIR}/Fonts.cpp
    ${OSTREL_DIR}/GameInputBar.cpp
    ${OSTREL_DIR}/Icons.cpp
    ${OSTREL_DIR}/OstrelApp.cpp
    ${OSTREL_DIR}/OstrelRootView.cpp
    ${OSTREL_DIR}/ShellControls.cpp
    ${OSTREL_DIR}/Theme.cpp
    ${OSTREL_DIR}/WesternArt.cpp
)
# The stand-in home and duck hunt run host, until the console takes their place.
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/StandInHome.cpp
)

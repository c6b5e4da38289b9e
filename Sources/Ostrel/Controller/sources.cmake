list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/AimTracker.cpp
    ${OSTREL_DIR}/Magazine.cpp
    ${OSTREL_DIR}/ReloadGestureDetector.cpp
    ${OSTREL_DIR}/TapDetector.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/ArcadeSound.cpp
    ${OSTREL_DIR}/AudioCapture.cpp
    ${OSTREL_DIR}/ControllerModel.cpp
    ${OSTREL_DIR}/ControllerModelAudio.cpp
    ${OSTREL_DIR}/ControllerModelScheduler.cpp
    ${OSTREL_DIR}/ControllerModelShots.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/AimTracker.cpp
    ${OSTREL_DIR}/Magazine.cpp
    ${OSTREL_DIR}/ReloadGestureDetector.cpp
    ${OSTREL_DIR}/TapDetector.cpp
)

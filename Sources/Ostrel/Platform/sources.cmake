list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/AudioDevices.cpp
    ${OSTREL_DIR}/AudioEngine.cpp
    ${OSTREL_DIR}/FakeAudioEngine.cpp
    ${OSTREL_DIR}/HeadphoneMotion.cpp
    ${OSTREL_DIR}/HostClock.cpp
    ${OSTREL_DIR}/MainQueue.cpp
    ${OSTREL_DIR}/MicrophonePermission.cpp
    ${OSTREL_DIR}/QtAudioEngine.cpp
    ${OSTREL_DIR}/QtSoundPlayer.cpp
    ${OSTREL_DIR}/SerialQueue.cpp
    ${OSTREL_DIR}/SoundPlayer.cpp
    ${OSTREL_DIR}/UserDefaults.cpp
)
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/PictureMemo.cpp
    ${OSTREL_DIR}/ReduceMotion.cpp
    ${OSTREL_DIR}/ResourceBundle.cpp
    ${OSTREL_DIR}/SystemSettings.cpp
)

# Every other unit here belongs to the Qt side.
list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/BufferClock.cpp
    ${OSTREL_DIR}/CaptureStream.cpp
    ${OSTREL_DIR}/RecordReader.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/PimloxStoreRecords.cpp
    ${OSTREL_DIR}/PimloxStoreDocument.cpp
)

list(APPEND OSTREL_RULES_SOURCES
    ${OSTREL_DIR}/PimloxStoreRecords.cpp
    ${OSTREL_DIR}/PimloxStoreDocument.cpp
)
# The catalog reads the mini-game library, which lives on the Qt side.
list(APPEND OSTREL_QT_SOURCES
    ${OSTREL_DIR}/PimloxStoreCatalog.cpp
    ${OSTREL_DIR}/PimloxStore.cpp
)

# Every unit here belongs to the Qt side.

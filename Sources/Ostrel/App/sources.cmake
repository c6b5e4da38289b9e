# Every unit here belongs to the Qt side; main.cpp alone builds the program.

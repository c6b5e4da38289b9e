# Folder/name of every picture in the bundle.
set(PIMLOX_PICTURES
    Pimlox/pixel-test
    DuckHunt/meadow
    DuckHunt/duck-flight-0
    DuckHunt/duck-flight-1
    DuckHunt/duck-flight-2
    DuckHunt/duck-hit
    DuckHunt/duck-fall
    DuckHunt/duck-escape
    DuckHunt/dog-sniff
    DuckHunt/dog-happy
    DuckHunt/dog-laugh
)

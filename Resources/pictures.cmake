# Folder/name of every picture in the bundle.
set(PIMLOX_PICTURES
    Pimlox/pixel-test
)

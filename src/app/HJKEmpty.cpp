// Placeholder so that a subsystem library exists before its first source lands.

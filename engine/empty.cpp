// Keeps the engine library non-empty while it grows.

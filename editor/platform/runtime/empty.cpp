// Keeps the editor runtime non-empty while it grows.

// Keeps the editor core non-empty while it grows.

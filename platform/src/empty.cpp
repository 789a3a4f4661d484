// Keeps every part of the layer non-empty while it grows.

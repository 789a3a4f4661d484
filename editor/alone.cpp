// The program that one editor layer's objects are linked into with the layers below it and
// nothing else: it links only when no call of the layer runs upwards.
int main() { return 0; }

// Fixture of the layers check: a file in no layer's folder.
int Stray() {
    return 0;
}

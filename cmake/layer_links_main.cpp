// The program of a layer link check: it only links (cmake/game_layers.cmake).
int main() { return 0; }

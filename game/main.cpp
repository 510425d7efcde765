// Program entry: the bake, gallery or game path.
#include "game/startup/game_app.hpp"

int main(int argc, char** argv) { return startup::run_program(argc, argv); }

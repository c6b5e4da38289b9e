// Program entry of the Pimlox arcade.
#include "App/OstrelApp.h"

int main(int argc, char** argv)
{
    return OstrelApp::main(argc, argv);
}

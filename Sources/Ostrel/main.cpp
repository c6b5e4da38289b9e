// Program entry of the Pimlox arcade.
#include "Shell/OstrelApp.h"

int main(int argc, char** argv)
{
    return OstrelApp::main(argc, argv);
}

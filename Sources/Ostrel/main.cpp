// Program entry of the Pimlox arcade.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pimlox");
    return 0;
}

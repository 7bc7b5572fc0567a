// The reference for the tool's start-up: the least a Qt Widgets program does to show a dialog of 28
// buttons, about as many controls as the tool's main dialog has.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Minimal dialog");
    auto* grid = new QGridLayout(&dialog);
    for (int i = 0; i < 28; ++i)
        grid->addWidget(new QPushButton(QString("Button %1").arg(i + 1)), i / 4, i % 4);
    dialog.show();
    return app.exec();
}

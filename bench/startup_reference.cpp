// The reference of the start-up measure (bench/startup.sh): a bare Qt program that shows a main
// window and, like the program's heartbeat, has a 6-second timer; at its first tick it writes
// the file named on its command line and ends.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QFile marker(QString::fromLocal8Bit(argv[1]));
        marker.open(QIODevice::WriteOnly);
        app.quit();
    });
    timer.start(6000);
    return app.exec();
}

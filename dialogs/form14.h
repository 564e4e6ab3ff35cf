// Form14 (SendTextDialog): picks a text file and uploads it to the board in blocks of fourteen
// screen lines, waiting for the board's answer after each block.
#pragma once

#include <QDialog>
#include <QFile>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

namespace zuduze {

class DialogHost;
class LineShape;

class Form14 : public QDialog {
    Q_OBJECT
public:
    explicit Form14(DialogHost& main);
    ~Form14() override;

    QLabel* Label1;        // the chosen path
    QComboBox* Drive1;     // file-system roots and mounted volumes
    QTreeView* Dir2;       // directories of the chosen drive
    QListView* File1;      // files of the chosen directory
    QPushButton* Command1; // "&Annulla"
    QPushButton* Command2; // "&Invio"
    QPushButton* Command3; // "&STOP"
    LineShape* Line1;      // bar background
    LineShape* Line2;      // bar

    // Writes one message to the board (appended to the typed text not yet
    // sent); 0, or the socket's error number when the write failed. Defaults to the connection.
    std::function<int(const std::string&)> send;
    // Drops the connection after a failed write. Defaults to the connection.
    std::function<void()> forcedDisconnect;

    // Handlers.
    void DriveChange(const QString& root);
    void DirChange(const QString& path);
    void FileClick(const QString& name);
    void Command2Click();  // "&Invio"
    void Command3Click();  // "&STOP"

    // Bar end, in twips, and the window state of a transfer.
    double Line2EndX() const { return line2EndX_; }
    bool Sending() const { return sending_; }
    int16_t LineWidth() const { return lineWidth_; }
    int16_t BlockSize() const { return blockSize_; }
    QString CurrentDirectory() const { return dirPath_; }

    static constexpr double kBarLeft = 120, kBarRight = 5040, kBarTop = 480;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void StartSending();
    void SendBlock(int16_t final, const std::string& text);
    void Echo();
    void WaitForBoard();
    void SetBar(double endX);
    void PointDirTo(const QString& path);
    void SelectDriveOf(const QString& path);
    void KeepCurrentInView();
    // Says why nothing is sent.
    void Refuse(const QString& text);

    DialogHost& main_;
    QFileSystemModel* dirModel_;
    QFileSystemModel* fileModel_;
    QString dirPath_;
    int16_t lineWidth_ = 40;
    int16_t blockSize_ = 560;
    int16_t blockPosition_ = 0;
    int64_t bytesProcessed_ = 0;
    std::string pendingBlock_;
    std::string pendingEcho_;
    double progressScale_ = 0;
    double line2EndX_ = 3960;
    QFile sendFile_;
    bool sending_ = false;
    bool followCurrent_ = false;  // the list follows its current directory until the user moves it
};

using SendTextDialog = Form14;

}  // namespace zuduze

#pragma once
// TTopMost: makes its window always-on-top as soon as it is created.
#include <QObject>
#include <QWidget>

class TTopMost : public QObject {
    Q_OBJECT
public:
    explicit TTopMost(QWidget* owner);
    bool TopMost() const { return FTopMost; }
    void SetTopMost(bool value);

private:
    void apply();
    bool FTopMost = true;
    QWidget* OwnerHandle;
};

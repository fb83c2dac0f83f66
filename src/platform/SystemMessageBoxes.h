#pragma once

#include "platform/MessageBoxes.h"

// Message boxes on the screen, through QMessageBox.
class SystemMessageBoxes : public MessageBoxes
{
public:
    Button show(QWidget *parent, const Request &request) override;
};

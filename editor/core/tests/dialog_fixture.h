#pragma once
// The database fixture with the layer's dialogs answered as a user would: `act` is done in the
// dialog, then `button` pressed; the boxes that come meanwhile are kept and answered OK.
#include <functional>

#include "dbtest_util.h"
#include "edsettings.h"
#include "plat/app.h"

class DialogFixture : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        plat::SetModalHook([this](const plat::ModalRequest& r) {
            if (r.kind == plat::ModalRequest::MessageBox) {
                boxes.push_back(r.caption + ": " + r.text);
                return int(plat::IDOK);
            }
            if (act) act(plat::CurrentModalDialog());
            return button;
        });
    }
    void TearDown() override {
        plat::SetModalHook(nullptr);
        io_set_editor_settings(nullptr);
        DbFixture::TearDown();
    }
    std::function<void(plat::HWND)> act;
    int button = plat::IDOK;
    std::vector<std::string> boxes;
};

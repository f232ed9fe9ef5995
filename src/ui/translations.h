#pragma once

class QCoreApplication;

// Loads Qt's own Chinese texts (qtbase_zh_CN, from the Qt translations
// package), so that standard buttons and dialogs speak the program's
// language: "确定", "是(Y)", "否(N)", "取消", the save-as and folder dialogs.
// False when they are not installed; the program goes on in English then.
bool LoadQtTranslations(QCoreApplication& app);

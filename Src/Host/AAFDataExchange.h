// The module's dialog data-exchange objects. Each factory hands out one reference, or null.
#pragma once
#include "Platform/AAFDataExchangeInterfaces.h"

IAAFExportSettingsDataExchange* CreateExportSettingsDataExchange();
IAAFProgressDialogDataExchange* CreateProgressDialogDataExchange();
IAAFLogDialogDataExchange* CreateLogDialogDataExchange();
IAAFMessageBoxDataExchange* CreateMessageBoxDataExchange();
IAAFSaveFileDialogDataExchange* CreateSaveFileDialogDataExchange();

#pragma once
// Focus events of the page controls, handed to the main window's item handlers.
class QObject;
class TfrmInterface;

QObject *CreatePageEvents(TfrmInterface &window);

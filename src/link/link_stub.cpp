// TEMPORARY until the link lands
#include "link/TApdComPort.h"
#include "link/TApdSLController.h"
TApdComPort::TApdComPort(QObject *p) : QObject(p) {}
TApdComPort::~TApdComPort() = default;
TApdSLController::TApdSLController(TApdComPort *, TApdStatusLight *, QObject *p) : QObject(p) {}
TApdSLController::~TApdSLController() = default;

// The rest of the client's connector, built in beside LinkBench.cpp (its own unit: the word
// index's header and the event hub's header both declare a TOnNewMail).
#include "../../client/shell/ServiceConnectorIndex.cpp"

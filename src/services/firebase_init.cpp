#include "services/firebase_init.h"

engine::Handle<FirebaseInit> FirebaseInit::instance_;

#pragma once
// The parameter model of one device version. (Filled out by the parameter-page work.)
struct VERSION {
    int tab = 0;
    int item = 0;
    int max = 0;
    int addon = 0;
};

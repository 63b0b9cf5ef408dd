#pragma once

// The identifiers of the main window's controls: the window finds its
// controls by them, and so does a program that reads the window from outside.
enum ControlId : int
{
    kGroupBox1 = 100,
    kLabel4,
    kEdit3,
    kLabel5,
    kStaticText1,
    kSpeedButton3,
    kGroupBox2,
    kLabel1,
    kComboBox1,
    kLabel2,
    kEdit2,
    kLabel6,
    kStaticText2,
    kSpeedButton4,
    kGroupBox3,
    kLabel3,
    kEdit1,
    kLabel7,
    kEdit4,
    kLabel8,
    kStaticText3,
    kBitBtn1,
    kBitBtn2,
};

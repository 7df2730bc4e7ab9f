// A test of this small tree, by name.
TEST_P(QuickHandTest, ADoubleClickRightAfterAFastDragStoresWhereTheWindowIs) {}

// The lower archive of the layering check's test: needs nothing of the other.
int LowerValue()
{
    return 7;
}

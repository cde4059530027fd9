// The upper archive of the layering check's test: needs the lower one.
int LowerValue();

int UpperValue()
{
    return LowerValue() + 1;
}

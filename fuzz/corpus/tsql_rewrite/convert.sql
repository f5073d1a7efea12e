SELECT Convert(decimal(18,2), x), CONVERT(numeric, 'a..b'), convert(decimal(5), "isnull(") -- isnull(

                                        Hanako
-- the club secretary --
phone  0120
“Œ‹“s‡@”Ô’n‚Ì––±Š

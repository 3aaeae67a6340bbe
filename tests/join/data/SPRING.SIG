  ŽR“c‘¾˜Y
--
mail: taro@example.jp
